#include "launcher/launcher.hpp"
