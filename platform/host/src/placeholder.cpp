#include "platform/emulated/machine.hpp"
