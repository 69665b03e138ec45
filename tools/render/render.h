// quenvail-render's whole run, from its command line to its exit status (see render.cpp).
#pragma once

namespace render_tool {

int Run(int argc, char** argv);

}  // namespace render_tool
