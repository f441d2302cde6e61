import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportFailure } from '../shared/reportPort';

interface Props {
  /** Name of the guarded part, for the place `absturz:⟨Komponente⟩`. */
  name: string;
  children: ReactNode;
}

/** A view that crashes shows a calm note instead of a blank page and is reported. */
export class CrashBoundary extends Component<Props, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: Error, info: ErrorInfo) {
    reportFailure(error, `absturz:${this.props.name}`, { komponente: info.componentStack?.slice(0, 500) ?? null });
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div role="alert" className="m-4 rounded-vk border border-danger/40 bg-danger-soft p-4 text-sm text-danger">
        Dieser Teil ist abgestürzt. Der Fehler ist gemeldet; lade die Seite neu, um es noch einmal zu versuchen.
      </div>
    );
  }
}
