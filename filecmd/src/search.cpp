#include "filecmd/filecmd.hpp"
