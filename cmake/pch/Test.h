// Headers every test program pulls in; compiled once per build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmake/pch/Library.h"
