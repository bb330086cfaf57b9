// The printer port (machine/printer.h): printer lines of 80 columns ended by CR
// LF, and the jobs and pieces in which they reach the target, here one that
// records every call.
#include "machine/printer.h"

#include <memory>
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

TEST_F(PrinterTest, RefusesToPrintBeforeATargetIsSetUp) {
  UsePrinterTarget(nullptr);
  EXPECT_EQ(RefusalOf([] { PrinterLine("X"); }), "cannot print: no printer is set up");
  EXPECT_EQ(RefusalOf(EndPrintJob), "(no refusal)") << "no job was started";
}

}  // namespace
}  // namespace vexa::test
