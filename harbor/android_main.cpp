// The native entry point that Qt's Android activity calls once the process has started.

#include "harbor/main_activity.h"

int main(int argc, char** argv)
{
    return harbor::MainActivity::Run(argc, argv);
}
