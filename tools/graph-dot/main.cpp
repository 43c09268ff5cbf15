// Writes the compressor's filter graph as Graphviz dot: what docs/graph.svg is drawn from.
#include <fstream>
#include <string>

#include "plugin/OrtelStereoCompressor.h"
#include "tools/common/CommandLine.h"

namespace {

const toolcli::Tool kTool = {
    "ortel-graph-dot", "usage: ortel-graph-dot [--] OUTPUT.dot\n",
    "\n"
    "Writes the OrtelStereoCompressor filter graph as a Graphviz dot description: its twenty\n"
    "filters, the fixed connections, and the sources of each port the switches rewire with the\n"
    "settings that select them. `dot -Tsvg OUTPUT.dot` draws it.\n"
    "\n"
    "  --help                 this text\n"
    "  --version              the version\n"};

}  // namespace

int main(int argc, char** argv) {
  return toolcli::Run(kTool, argc, argv, [](toolcli::Args& args) {
    const std::string path = toolcli::OnlyOperand(args, "OUTPUT file");
    OrtelStereoCompressor plug;
    const std::string dot = plug.GraphDot();
    std::ofstream out(path, std::ios::binary);
    out << dot;
    out.close();
    if (!out) return toolcli::ReportFailure(kTool, "cannot write " + path);
    return 0;
  });
}
