#pragma once

#include <memory>

namespace vek {

class Settings;
class TDataModule1;

// The data module of a client's run: its main catalog is opened at once, and a failure to open it is
// shown in the application's error box (the client goes on, its pages report what they cannot do).
std::unique_ptr<TDataModule1> openDataModule(const Settings& settings);

// The client's start-up, message loop and teardown; returns the process's exit code.
int runClient(int argc, char** argv);

} // namespace vek
