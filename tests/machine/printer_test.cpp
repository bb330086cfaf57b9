// The printer port (machine/printer.h): printer lines of 80 columns ended by CR
// LF, and the jobs and pieces in which they reach the target, here one that
// records every call.
#include "machine/printer.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "machine/services.h"
#include "tests/support/endings.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// What the target was asked to do: "start", "end", "abandon", and the bytes of
// each write.
struct Calls {
  std::vector<std::string> events;
  std::vector<std::string> writes;
  // The bytes of every write since the last start.
  std::string Job() const {
    std::string job;
    for (const std::string& write : writes) job += write;
    return job;
  }
};

class RecordingTarget final : public PrinterTarget {
 public:
  explicit RecordingTarget(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
  void StartJob() override {
    calls_->events.push_back("start");
    calls_->writes.clear();
  }
  void Write(std::string_view bytes) override { calls_->writes.emplace_back(bytes); }
  void EndJob() override { calls_->events.push_back("end"); }
  void AbandonJob() noexcept override { calls_->events.push_back("abandon"); }

 private:
  std::shared_ptr<Calls> calls_;
};

class PrinterTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    UsePrinterTarget(std::make_unique<RecordingTarget>(calls_));
  }
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
};

TEST_F(PrinterTest, ContinuesLongTextOnLinesOf80) {
  const std::string a80(80, 'a');
  const std::string b80(80, 'b');
  struct Case {
    std::string text;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"", "\r\n"},
      {"X", "X\r\n"},
      {a80, a80 + "\r\n"},
      {a80 + "c", a80 + "\r\nc\r\n"},
      {a80 + b80, a80 + "\r\n" + b80 + "\r\n"},
      {a80 + b80 + "\xb3", a80 + "\r\n" + b80 + "\r\n\xb3\r\n"},
  };
  for (const Case& printCase : cases) {
    SCOPED_TRACE("text of " + std::to_string(printCase.text.size()) + " characters");
    PrinterLine(printCase.text);
    EndPrintJob();
    EXPECT_EQ(calls_->Job(), printCase.printed);
    // Sent in pieces of any size, the line prints the same.
    for (const std::size_t pieceSize : {1, 3, 79, 80, 81, 200}) {
      for (std::size_t at = 0; at < printCase.text.size(); at += pieceSize) {
        PrinterLinePiece(std::string_view(printCase.text).substr(at, pieceSize));
      }
      EndPrinterLine();
      EndPrintJob();
      EXPECT_EQ(calls_->Job(), printCase.printed) << "pieces of " << pieceSize;
    }
  }
}

TEST_F(PrinterTest, AJobRunsFromItsFirstLineToItsEndOrItsAbandonment) {
  EndPrintJob();  // no job running: nothing happens
  AbandonPrintJob();
  EXPECT_TRUE(calls_->events.empty());
  PrinterLine("ONE");
  PrinterLinePiece("TWO, NOT ENDED");
  EndPrintJob();
  EXPECT_EQ(calls_->Job(), "ONE\r\nTWO, NOT ENDED\r\n") << "the job's end ends its last line";
  PrinterLine("CUT SHORT");
  AbandonPrintJob();
  EXPECT_EQ(calls_->events, (std::vector<std::string>{"start", "end", "start", "abandon"}));
}

// So that runs printing to one file at once never splice each other's lines,
// every piece the target is handed ends where a line of text ends; only a text
// longer than a piece goes over in pieces, which end at its 80-column breaks.
TEST_F(PrinterTest, EveryPieceHandedOverEndsWhereALineOfTextEnds) {
  std::string expected;
  std::set<std::size_t> lineEnds;  // in the job's bytes
  auto printed = [&](const std::string& text) {
    for (std::size_t at = 0; at < text.size(); at += 80) expected += text.substr(at, 80) + "\r\n";
    if (text.empty()) expected += "\r\n";
    lineEnds.insert(expected.size());
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string text(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    PrinterLine(text);
    printed(text);
  }
  // One text of 300,000 characters, sent in pieces that match no break.
  const std::size_t giantStart = expected.size();
  const std::string giant(300000, 'G');
  for (std::size_t at = 0; at < giant.size(); at += 777) PrinterLinePiece(giant.substr(at, 777));
  EndPrinterLine();
  printed(giant);
  const std::size_t giantEnd = expected.size();
  for (int i = 0; i < 3000; ++i) {
    const std::string text(static_cast<std::size_t>(i % 250), 'z');
    PrinterLine(text);
    printed(text);
  }
  EndPrintJob();

  EXPECT_EQ(calls_->Job(), expected);
  ASSERT_GT(calls_->writes.size(), 10u);
  std::size_t end = 0;
  int giantPieces = 0;
  for (const std::string& write : calls_->writes) {
    end += write.size();
    SCOPED_TRACE("a piece of " + std::to_string(write.size()) + " bytes ending at " +
                 std::to_string(end));
    EXPECT_LE(write.size(), 128u * 1024 + 82);
    if (end > giantStart && end < giantEnd) {
      ++giantPieces;
      EXPECT_TRUE(write.ends_with("\r\n")) << "inside the giant text: at a break";
    } else {
      EXPECT_TRUE(lineEnds.contains(end)) << "at the end of a line of text";
    }
  }
  EXPECT_GE(giantPieces, 2) << "the giant text goes over in several pieces";
}

TEST_F(PrinterTest, RefusesToPrintBeforeATargetIsSetUp) {
  UsePrinterTarget(nullptr);
  EXPECT_EQ(RefusalOf([] { PrinterLine("X"); }), "cannot print: no printer is set up");
  EXPECT_EQ(RefusalOf(EndPrintJob), "(no refusal)") << "no job was started";
}

}  // namespace
}  // namespace vexa::test
