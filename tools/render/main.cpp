// quenvail-render's entry point, in a library of its own so that the tests' builds of the tool
// link this same one.
#include "render.h"

int main(int argc, char** argv) { return render_tool::Run(argc, argv); }
