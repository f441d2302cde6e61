declare const __VELKOR_VERSION__: string;
declare const __VELKOR_BUILD__: string;
declare const __VELKOR_BUILT_AT__: string;

interface ImportMetaEnv {
  readonly VITE_VELKOR_URL?: string;
  readonly VITE_VELKOR_ANON_KEY?: string;
}
