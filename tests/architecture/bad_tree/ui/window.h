#pragma once

#include "model/document.h"
