#include "installer/strings.hpp"
