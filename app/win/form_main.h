// The main form: one memo that shows the instructions and the log of every
// drop, and the drop target that feeds the intake.
#pragma once

#include <memory>

#include "app/win/form.h"
#include "app/win/memo.h"

namespace tarnwick::win {

class TFormMain : public TForm {
 public:
  // Builds the window and Memo1 with the instructions.
  TFormMain();

  // The memo filling the client area; the form owns it.
  std::unique_ptr<TMemo> Memo1;

  // Lets the drop messages through the message filter and accepts drops.
  void FormCreate(TForm* Sender);
  // One drop: hands the dropped paths and the current directory to the
  // intake, logs into Memo1, and releases the drop on every way out.
  void WMDropFiles(TMessage& Message);

 protected:
  void Dispatch(TMessage& Message) override;
};

// The one main form, set by Application.CreateForm.
extern TFormMain* FormMain;

}  // namespace tarnwick::win
