// What travels with the page: program version, build mark, build time and the data
// level (migration number) it was built for.
export const kVersion: string = __VELKOR_VERSION__;
export const kBuildMark: string = __VELKOR_BUILD__;
export const kBuiltAt: string = __VELKOR_BUILT_AT__;
export const kDataLevel: string = __VELKOR_DATA_LEVEL__;

/** "1.0.282+abc1234", as sent with error reports and presence. */
export const kFassung = `${kVersion}+${kBuildMark}`;
