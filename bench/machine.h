// What the machine running a benchmark is and how busy it is: the ratios to
// `wc -l` and to the peers move with the processor (how many lines' work its
// core keeps in flight at once against how fast it copies bytes), so every
// run says which one it ran on.
#pragma once

#include <string>

namespace tarnwick::bench {

// The processor's model name, family and model as the kernel lists them, and
// how many processors are online, or "unknown" for what it does not list.
std::string ProcessorLine();

// The load average of the last minute, since other work on the machine moves the figures.
std::string LoadAverage();

}  // namespace tarnwick::bench
