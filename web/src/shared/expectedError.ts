// An error a feature raises on purpose (a limit, a rule the person broke): shown to
// the person like any other, never sent to the error book.
export class ErwarteterFehler extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ErwarteterFehler';
  }
}
