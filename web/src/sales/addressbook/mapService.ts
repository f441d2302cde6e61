// The public map search behind "Karte": a build setting (VITE_VELKOR_MAP_SEARCH, the
// address up to where the query goes), with a free map search as the default.
export const kMapService: string =
  (import.meta.env.VITE_VELKOR_MAP_SEARCH as string | undefined) || 'https://www.openstreetmap.org/search?query=';
