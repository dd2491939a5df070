// Tarnwick's Linux desktop program: one window that merges the files dropped on it.
#include "app/qt/form_main.h"
#include "app/qt/tarnwick_application.h"

int main(int argc, char** argv) {
  tarnwick::desktop::TarnwickApplication application(argc, argv);
  tarnwick::desktop::TFormMain formMain;
  formMain.show();
  return tarnwick::desktop::TarnwickApplication::exec();
}
