#include "app/win/form_main.h"

#include "app/drop_intake.h"
#include "app/main_window_design.h"
#include "app/main_window_text.h"
#include "app/win/dpi.h"
#include "app/win/drop_handle.h"
#include "app/win/message_filter.h"
#include "platform/platform.h"
#include "platform/wide_text.h"

namespace tarnwick::win {

TFormMain* FormMain = nullptr;

namespace {

// WM_COPYGLOBALDATA, which the shell's drag and drop uses across integrity levels.
constexpr UINT CopyGlobalData = 0x0049;

// A point is 1/72 inch; the design's pixels are at 96 DPI.
constexpr int PointsPerInch = 72;

TFormDesign MainFormDesign() {
  return {L"TFormMain",
          std::u16string(kMainWindow.Caption),
          kMainWindow.ClientWidth,
          kMainWindow.ClientHeight,
          platform::Wide(kMainWindow.FontFamily),
          -kMainWindow.FontPoints * static_cast<int>(DesignDpi) / PointsPerInch};
}

}  // namespace

TFormMain::TFormMain() : TForm(MainFormDesign()), Memo1(std::make_unique<TMemo>(*this)) {
  for (const std::u16string_view line : kInstructionLines) Memo1->AppendLine(std::u16string(line));
  SetClientControl(Memo1->Handle());
  OnCreate = [this](TForm* Sender) { FormCreate(Sender); };
}

void TFormMain::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DROPFILES:
      WMDropFiles(Message);
      break;
    default:
      TForm::Dispatch(Message);
      break;
  }
}

void TFormMain::FormCreate(TForm* /*Sender*/) {
  ChangeWindowMessageFilter(WM_DROPFILES, MSGFLT_ADD);
  ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
  ChangeWindowMessageFilter(CopyGlobalData, MSGFLT_ADD);
  DragAcceptFiles(Handle(), TRUE);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the form's own memo
void TFormMain::WMDropFiles(TMessage& Message) {
  const DropHandle drop(reinterpret_cast<HDROP>(Message.WParam));
  // The window neither repaints nor takes input until the drop ends, so its
  // lines reach Memo1 in one piece then, also when the merge fails: before
  // the failure box shows.
  LineBatch log(*Memo1);
  DropIntake(drop.Paths(), platform::CurrentDirectory(),
             [&log](const std::u16string& line) { log.Add(line); });
  Message.Result = 0;
}

}  // namespace tarnwick::win
