declare const __VELKOR_VERSION__: string;
declare const __VELKOR_BUILD__: string;
declare const __VELKOR_BUILT_AT__: string;
declare const __VELKOR_DATA_LEVEL__: string;

interface ImportMetaEnv {
  readonly VITE_VELKOR_URL?: string;
  readonly VITE_VELKOR_ANON_KEY?: string;
  /** Password range service (leak check); default the public one. */
  readonly VITE_VELKOR_PWNED_URL?: string;
  /** Captcha site key; without one the sign-in form has no captcha. */
  readonly VITE_VELKOR_CAPTCHA_SITE_KEY?: string;
  /** Address of the captcha widget script (explicit render). */
  readonly VITE_VELKOR_CAPTCHA_SCRIPT?: string;
  /** Public address of the web interface (reset links from the desktop program). */
  readonly VITE_VELKOR_WEB_URL?: string;
}
