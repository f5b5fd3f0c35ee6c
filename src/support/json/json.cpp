#include "support/json/json.h"
