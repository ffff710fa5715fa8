#pragma once
// Each test's start: the program's state as at start-up, over a fresh
// program directory that holds every table, empty.

#include "TempProgramDir.h"
#include "app/Globals.h"

#include <memory>

inline std::unique_ptr<TempProgramDir> emptyProgramDir()
{
    Globals::resetProgramState();
    auto dir = std::make_unique<TempProgramDir>();
    dir->createAllTables();
    Globals::ProgramDir = dir->path();
    return dir;
}
