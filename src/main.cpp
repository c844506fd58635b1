// The tracker program: start-up on the desktop shell of this machine.

#include "app/run.h"
#include "shell/gtk/gtk_shell.h"

int main(int argc, char** argv) { return tavelin::app::program_entry(argc, argv, tavelin::shell::gtk::create_app); }
