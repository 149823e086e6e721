#include <QProcessEnvironment>

#include "Application.h"
#include "Program.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = answerWithoutWindowSystem(argc, argv))
        return *exitCode;
    TApplication application(argc, argv);
    return runProgram(TApplication::arguments(), QProcessEnvironment::systemEnvironment());
}
