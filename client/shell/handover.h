#pragma once

namespace vek {

class TDataModule1;

// The upgrade hand-over: starts <executable folder>/p_vekupd, closes the connections and ends the
// process with exit code 0. When the updater cannot be started it says so and returns false, and the
// caller goes on as if no newer version existed.
bool upgradeHandover(TDataModule1& dataModule);

} // namespace vek
