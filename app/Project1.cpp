#include <QProcessEnvironment>

#include "Application.h"
#include "Program.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    return runProgram(TApplication::arguments(), QProcessEnvironment::systemEnvironment());
}
