// Where the GasTeX picture puts each state: on the circle of radius 60
// about (70,70) in a 140 by 140 picture, state 0 at the top and the states
// counter-clockwise, at integer coordinates truncated from the products of
// 120 with the angle's cosine and sine. The GasTeX writer prints these
// coordinates, and the readable layout places small pictures' states at
// them, scaled.
#ifndef MODDFA_NODE_CIRCLE_H_
#define MODDFA_NODE_CIRCLE_H_

#include <cstdint>

struct node_point {
  int x;
  int y;
};

// Centre of state i's node.
// REQUIRES: 0 <= i < n
node_point node_position(std::int32_t i, std::int32_t n);

// node_position for states first .. first + count - 1, into points[0 ..
// count - 1]. The same results, computed mostly without the math library:
// a cheaper sine and cosine decide every coordinate that they decide beyond
// doubt, and node_position gives the others.
// REQUIRES: 0 <= first, first + count <= n, count <= 1024
void node_positions(std::int32_t first, std::int32_t count, std::int32_t n, node_point* points);

#endif  // MODDFA_NODE_CIRCLE_H_
