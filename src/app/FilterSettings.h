#pragma once
// The filter's choices as the settings file keeps them (section "FILTER"):
// the program's start and the import both read them from here.

class IniBatch;
class QString;

struct FilterSettings {
    bool allATyp = true;
    bool allRaum = true;
    bool allStil = true;
    bool allLoka = true;
    bool allPLZ = true;
    int plzFrom = 1;
    int plzTo = 99999;
};

FilterSettings readFilterSettings(const IniBatch &ini);
void writeFilterSettings(IniBatch &ini, const FilterSettings &settings);

// "Tourbuch.Ini" in the program directory `directory` (with or without a
// trailing separator).
QString settingsFileIn(const QString &directory);
