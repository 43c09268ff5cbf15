// The graph description docs/graph.svg is drawn from, against the filters' own connections in
// every routing: each filter named once, each fixed connection present in every routing, and each
// rewired connection labelled with exactly the switch settings under which it is made.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/plugin/PluginHarness.h"

namespace {

struct Edge {
  std::string source, input;
  int sourcePort, inputPort;
  std::string condition;  // empty for a fixed connection
  auto Key() const { return std::tie(source, input, sourcePort, inputPort); }
  bool operator<(const Edge& o) const { return Key() < o.Key(); }
  bool operator==(const Edge& o) const { return Key() == o.Key(); }
  friend std::ostream& operator<<(std::ostream& out, const Edge& e) {
    return out << e.source << "." << e.sourcePort << " -> " << e.input << "." << e.inputPort;
  }
};

std::vector<Edge> EdgesOf(const std::string& dot) {
  static const std::regex kEdge(R"(^  (\w+) -> (\w+) \[label="(\d+)→(\d+)(?:: ([^"]*))?")");
  std::vector<Edge> edges;
  std::istringstream lines(dot);
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, kEdge))
      edges.push_back({m[1], m[2], std::stoi(m[3]), std::stoi(m[4]), m[5]});
  return edges;
}

// Whether every term of a label such as "M/S, ch 1 on" holds for the switches (bits of k:
// middle/side, linked, channel 1 on, channel 2 on).
bool Holds(const std::string& condition, int k) {
  const struct {
    const char* term;
    int bit;
    bool on;
  } kTerms[] = {{"M/S", 0, true},       {"L/R", 0, false},     {"linked", 1, true},
                {"unlinked", 1, false}, {"ch 1 on", 2, true},  {"ch 1 off", 2, false},
                {"ch 2 on", 3, true},   {"ch 2 off", 3, false}};
  std::istringstream terms(condition);
  for (std::string term; std::getline(terms >> std::ws, term, ',');) {
    bool known = false, holds = false;
    for (const auto& t : kTerms)
      if (term == t.term) known = true, holds = (((k >> t.bit) & 1) != 0) == t.on;
    EXPECT_TRUE(known) << "\"" << term << "\" in \"" << condition << "\"";
    if (!holds) return false;
  }
  return true;
}

std::string NameOf(InspectableCompressor& plug, const Ortel::BaseFilter* filter) {
  for (const auto& f : plug.Filters())
    if (f.filter == filter) return f.name;
  ADD_FAILURE() << "a filter of the graph is not among Filters()";
  return "?";
}

// The connections every filter holds.
std::set<Edge> LiveEdges(InspectableCompressor& plug) {
  std::set<Edge> edges;
  for (const auto& f : plug.Filters())
    for (int32_t j = 0; j < f.filter->get_input_port_count(); ++j) {
      int32_t port = -1;
      const Ortel::BaseFilter* source = f.filter->get_input_source(j, &port);
      if (source == nullptr)
        ADD_FAILURE() << f.name << " input " << j << " is not connected";
      else
        edges.insert({NameOf(plug, source), f.name, port, j, ""});
    }
  return edges;
}

// Adds the filters the outputs are computed from, found upstream from what the driver pulls.
void AddReached(InspectableCompressor& plug, std::set<std::string>& reached) {
  std::set<const Ortel::BaseFilter*> visited;
  std::vector<const Ortel::BaseFilter*> todo(plug.pipeline.get_filters().begin(),
                                             plug.pipeline.get_filters().end());
  while (!todo.empty()) {
    const Ortel::BaseFilter* f = todo.back();
    todo.pop_back();
    if (!visited.insert(f).second) continue;
    reached.insert(NameOf(plug, f));
    for (int32_t j = 0; j < f->get_input_port_count(); ++j) {
      int32_t port = -1;
      if (const Ortel::BaseFilter* source = f->get_input_source(j, &port)) todo.push_back(source);
    }
  }
}

TEST(GraphDot, DescribesTheConnectionsOfEveryRouting) {
  InspectableCompressor plug;
  const std::string dot = plug.GraphDot();
  const std::vector<Edge> described = EdgesOf(dot);
  ASSERT_FALSE(described.empty()) << dot;

  std::set<std::string> reached = {"pipeline"};
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE("routing " + std::to_string(k));
    for (int s = 0; s < 4; ++s) SetParam(plug, ParamMiddleSide + s, (k >> s) & 1);
    AddReached(plug, reached);
    const std::set<Edge> live = LiveEdges(plug);
    std::set<Edge> shown;
    for (const Edge& e : described)
      if (e.condition.empty() || Holds(e.condition, k)) shown.insert(e);
    EXPECT_EQ(shown, live);
  }

  // Each filter a node, and each one an output is computed from in some routing.
  std::set<std::string> named;
  for (const auto& f : plug.Filters()) {
    EXPECT_TRUE(named.insert(f.name).second) << f.name;
    EXPECT_NE(dot.find("  " + std::string(f.name) + ";\n"), std::string::npos) << f.name;
  }
  EXPECT_EQ(reached, named);
  EXPECT_EQ(named.size(), 20u);
  EXPECT_NE(dot.find("  output_left -> pipeline"), std::string::npos);
  EXPECT_NE(dot.find("  output_right -> pipeline"), std::string::npos);
}

}  // namespace
