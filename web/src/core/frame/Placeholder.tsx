/** A view or tab whose part is not built yet. */
export function Placeholder() {
  return <p className="py-10 text-center text-sm text-fg-muted">Diese Ansicht kommt mit einer späteren Fassung.</p>;
}
