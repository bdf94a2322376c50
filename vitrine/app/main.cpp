/*
 * Hands the program's arguments to the desktop shell and returns its exit code.
 */
#include "vitrine/shell/application.h"

int main(int argc, char** argv)
{
    return vitrine::RunDesktopApplication(argc, argv);
}
