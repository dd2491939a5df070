// The application object: start-up, the message loop, the forms and the
// failure display, in place of the VCL's TApplication.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/win/form.h"

namespace tarnwick::win {

// The show command for the main form from the process's start-up show
// command: maximized, minimized without activation, or else normal.
int MainFormShowCommand(int startupShowCommand);

class TApplication : public TFormHost {
 public:
  // Becomes the host of every form.
  TApplication();

  // Creates the application's hidden window, which owns the failure box
  // while no form is active.
  void Initialize();

  // True: the main form carries the taskbar button, not the hidden window.
  bool MainFormOnTaskBar = false;
  bool FormsOnTaskBar() const override { return MainFormOnTaskBar; }

  // Creates a form, stores it in reference before its creation event runs,
  // and keeps it until the program ends. The first form is the main form.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    auto form = std::make_unique<TFormClass>();
    reference = form.get();
    Adopt(std::move(form))->DoCreate();
  }

  // Destroys a form made by CreateForm.
  void FreeForm(TForm* form);

  // Shows the main form by the start-up show command and handles messages
  // until the main form is destroyed.
  void Run();

  // The executable's name without extension, all but its first code unit in
  // lower case: the caption of the failure box.
  const std::u16string& Title();

  HWND Handle() const override { return handle_; }
  TForm* MainForm() const { return mainForm_; }

  void HandleException() noexcept override;
  // The failure display: cancels mouse capture and shows the failure's text
  // in a modal error box owned by the active form.
  void ShowException(const std::exception_ptr& failure);

  // Told by each form's window.
  void FormActivated(TForm* form) override;
  void FormDestroyed(TForm* form) override;

 private:
  TForm* Adopt(std::unique_ptr<TForm> form);

  HWND handle_ = nullptr;
  std::u16string title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  TForm* activeForm_ = nullptr;
  bool running_ = false;
};

extern TApplication Application;

}  // namespace tarnwick::win
