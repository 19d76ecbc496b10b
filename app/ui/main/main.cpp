#include <iostream>

#include "ui/MorvaneApp.h"
#include "ui/StartOptions.h"

int main(int argc, char** argv) {
    // Answered before the toolkit looks for a display.
    if (const auto status = StartOptions::Answer(argc, argv, std::cout)) {
        return *status;
    }
    MorvaneApp app(argc, argv);
    return app.Run();
}
