#pragma once
// The page margins of every output as the settings file keeps them (section
// "DRUCKER", millimetres): the program's start and tourbuch-db export both
// read them from here.

class IniBatch;

struct MarginSettings {
    int left = 5;
    int right = 5;
    int top = 5;
    int bottom = 5;
};

MarginSettings readMarginSettings(const IniBatch &ini);
void writeMarginSettings(IniBatch &ini, const MarginSettings &margins);
