#include "ui/MorvaneApp.h"

int main(int argc, char** argv) {
    MorvaneApp app(argc, argv);
    return app.Run();
}
