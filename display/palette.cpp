// Placeholder, replaced by its implementation.
namespace vexa {}
