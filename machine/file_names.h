// The DOS rule for the names of files: letter case does not matter. A name is
// looked for as it is written first; where no file has exactly that name, the one
// file whose name differs from it only in the case of its letters is opened, and
// more than one such file is refused (OpenInputFile, input_file.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Of `names` (the entries of a folder), those that equal `name` but for the case
// of ASCII letters, sorted.
std::vector<std::string> NamesMatchingIgnoringCase(const std::vector<std::string>& names,
                                                   std::string_view name);

}  // namespace vexa
