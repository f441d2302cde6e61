// "Kundenlogo zuschneiden": the image covers a 288-pixel square, zoom 1–4 by slider or
// wheel, dragging stays clamped so the image always covers the square; "Übernehmen"
// draws a 512 × 512 PNG clipped to the inscribed circle.
import { useEffect, useRef, useState, type PointerEvent, type WheelEvent } from 'react';
import { Button } from '../../shared/ui/Button';
import { BookDialog } from './BookDialog';

const kView = 288;
const kOut = 512;

interface Frame {
  zoom: number;
  x: number; // offset of the image's top left corner within the viewport, in viewport pixels
  y: number;
}

/** Keeps the scaled image over the whole viewport. */
export function clampOffset(size: { w: number; h: number }, zoom: number, x: number, y: number): { x: number; y: number } {
  const cover = Math.max(kView / size.w, kView / size.h) * zoom;
  const w = size.w * cover;
  const h = size.h * cover;
  return { x: Math.min(0, Math.max(kView - w, x)), y: Math.min(0, Math.max(kView - h, y)) };
}

export function LogoCrop({ file, onDone, onClose }: { file: File; onDone: (png: string) => void; onClose: () => void }) {
  const [img, setImg] = useState<HTMLImageElement | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [frame, setFrame] = useState<Frame>({ zoom: 1, x: 0, y: 0 });
  const drag = useRef<{ px: number; py: number; x: number; y: number } | null>(null);

  useEffect(() => {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      if (!image.naturalWidth || !image.naturalHeight) {
        setError('Dieses Bild lässt sich nicht lesen. Bitte ein anderes wählen.');
        return;
      }
      setImg(image);
      const cover = Math.max(kView / image.naturalWidth, kView / image.naturalHeight);
      setFrame({ zoom: 1, x: (kView - image.naturalWidth * cover) / 2, y: (kView - image.naturalHeight * cover) / 2 });
    };
    image.onerror = () => setError('Dieses Bild lässt sich nicht lesen. Bitte ein anderes wählen.');
    image.src = url;
    return () => URL.revokeObjectURL(url);
  }, [file]);

  const size = img ? { w: img.naturalWidth, h: img.naturalHeight } : { w: 1, h: 1 };
  const scale = Math.max(kView / size.w, kView / size.h) * frame.zoom;

  const zoomTo = (zoom: number) => {
    const z = Math.min(4, Math.max(1, zoom));
    // Zoom around the centre of the viewport.
    const factor = z / frame.zoom;
    const cx = kView / 2;
    const next = clampOffset(size, z, cx - (cx - frame.x) * factor, cx - (cx - frame.y) * factor);
    setFrame({ zoom: z, ...next });
  };
  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    e.currentTarget.setPointerCapture(e.pointerId);
    drag.current = { px: e.clientX, py: e.clientY, x: frame.x, y: frame.y };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    setFrame((f) => ({ ...f, ...clampOffset(size, f.zoom, d.x + e.clientX - d.px, d.y + e.clientY - d.py) }));
  };
  const onWheel = (e: WheelEvent<HTMLDivElement>) => zoomTo(frame.zoom - e.deltaY * 0.0015);

  const apply = () => {
    try {
      if (!img) throw new Error('kein Bild');
      const canvas = document.createElement('canvas');
      canvas.width = kOut;
      canvas.height = kOut;
      const ctx = canvas.getContext('2d');
      if (!ctx) throw new Error('keine Zeichenfläche');
      const k = kOut / kView;
      ctx.beginPath();
      ctx.arc(kOut / 2, kOut / 2, kOut / 2, 0, Math.PI * 2);
      ctx.closePath();
      ctx.clip();
      ctx.drawImage(img, frame.x * k, frame.y * k, size.w * scale * k, size.h * scale * k);
      onDone(canvas.toDataURL('image/png'));
    } catch {
      setError('Das Bild konnte nicht zugeschnitten werden.');
    }
  };

  return (
    <BookDialog title="Kundenlogo zuschneiden" onClose={onClose}>
      <p className="mb-3 text-sm text-fg-muted">Zum Verschieben ziehen, mit dem Regler zoomen. Was im Kreis liegt, wird gespeichert.</p>
      {error ? <p role="alert" className="mb-3 text-sm text-danger">{error}</p> : null}
      {img ? (
        <>
          <div
            className="relative mx-auto cursor-move touch-none overflow-hidden rounded-vk bg-subtle"
            style={{ width: kView, height: kView }}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={() => (drag.current = null)}
            onWheel={onWheel}
          >
            <img
              src={img.src}
              alt=""
              draggable={false}
              className="pointer-events-none absolute max-w-none select-none"
              style={{ left: frame.x, top: frame.y, width: size.w * scale, height: size.h * scale }}
            />
            <div className="pointer-events-none absolute inset-0 rounded-full shadow-[0_0_0_9999px_rgba(0,0,0,0.45)]" />
          </div>
          <input
            type="range"
            aria-label="Zoom"
            min={1}
            max={4}
            step={0.01}
            value={frame.zoom}
            onChange={(e) => zoomTo(Number(e.target.value))}
            className="mt-3 w-full"
          />
        </>
      ) : null}
      <div className="mt-4 flex justify-end gap-2">
        <Button onClick={onClose}>Abbrechen</Button>
        <Button variant="primary" disabled={!img} onClick={apply}>
          Übernehmen
        </Button>
      </div>
    </BookDialog>
  );
}
