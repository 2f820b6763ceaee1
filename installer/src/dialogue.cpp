#include "installer/installer.hpp"
