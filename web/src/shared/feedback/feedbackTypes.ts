export type ToastKind = 'default' | 'success' | 'danger';
export type DialogVariant = 'default' | 'success' | 'danger';

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ConfirmOptions {
  title: string;
  message?: string;
  confirmLabel?: string; // "OK"
  cancelLabel?: string; // "Abbrechen"
  variant?: DialogVariant;
}

export interface AlertOptions {
  title: string;
  message?: string;
  buttonLabel?: string; // "Verstanden"
  variant?: DialogVariant;
}

export interface PromptOptions {
  title: string;
  message?: string;
  label?: string;
  placeholder?: string;
  defaultValue?: string;
  multiline?: boolean;
  type?: 'text' | 'password' | 'email' | 'number';
  /** An error text shown under the field, or null when the value may be taken. */
  validate?: (value: string) => string | null | undefined;
  confirmLabel?: string; // "Übernehmen"
  cancelLabel?: string; // "Abbrechen"
  variant?: DialogVariant;
}

export interface Feedback {
  toast(text: string, kind?: ToastKind, action?: ToastAction): void;
  confirm(options: ConfirmOptions): Promise<boolean>;
  alert(options: AlertOptions): Promise<void>;
  /** The entered text, or null when cancelled. */
  prompt(options: PromptOptions): Promise<string | null>;
}

export const kToastMs = 4000;
export const kToastWithActionMs = 8000;
