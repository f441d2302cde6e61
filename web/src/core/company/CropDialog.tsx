// Cropping a picture for a logo or an area symbol: the picture in a 288 px square that
// is panned and zoomed; the result is a 512 × 512 PNG clipped to a circle, as an image
// data address.
import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { Button } from '../../shared/ui/Button';
import { Modal } from '../../shared/ui/Modal';

const kView = 288;
const kOut = 512;

export const kUnreadablePicture = 'Dieses Bild lässt sich nicht lesen. Bitte ein anderes wählen.';

/** Reads a picture file; rejects with the German message when it is no readable image. */
export function loadPicture(file: Blob): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const img = new Image();
    img.onload = () => {
      if (img.naturalWidth > 0 && img.naturalHeight > 0) resolve(img);
      else reject(new Error(kUnreadablePicture));
    };
    img.onerror = () => reject(new Error(kUnreadablePicture));
    img.src = url;
  });
}

/** Scale at which the picture just covers the square. */
export function coverScale(width: number, height: number, side: number): number {
  return side / Math.min(width, height);
}

export function CropDialog({ image, onDone, onCancel }: { image: HTMLImageElement; onDone: (dataUrl: string) => void; onCancel: () => void }) {
  const base = coverScale(image.naturalWidth, image.naturalHeight, kView);
  const [zoom, setZoom] = useState(1);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const drag = useRef<{ x: number; y: number; ox: number; oy: number } | null>(null);
  const canvas = useRef<HTMLCanvasElement>(null);

  const scale = base * zoom;
  useEffect(() => {
    const c = canvas.current?.getContext('2d');
    if (!c) return;
    c.clearRect(0, 0, kView, kView);
    const w = image.naturalWidth * scale;
    const h = image.naturalHeight * scale;
    c.drawImage(image, (kView - w) / 2 + offset.x, (kView - h) / 2 + offset.y, w, h);
  }, [image, scale, offset]);

  const onDown = (e: PointerEvent) => {
    drag.current = { x: e.clientX, y: e.clientY, ox: offset.x, oy: offset.y };
    (e.target as Element).setPointerCapture?.(e.pointerId);
  };
  const onMove = (e: PointerEvent) => {
    if (!drag.current) return;
    setOffset({ x: drag.current.ox + e.clientX - drag.current.x, y: drag.current.oy + e.clientY - drag.current.y });
  };

  const take = () => {
    const out = document.createElement('canvas');
    out.width = out.height = kOut;
    const c = out.getContext('2d');
    if (!c) return;
    const f = kOut / kView;
    c.beginPath();
    c.arc(kOut / 2, kOut / 2, kOut / 2, 0, Math.PI * 2);
    c.clip();
    const w = image.naturalWidth * scale * f;
    const h = image.naturalHeight * scale * f;
    c.drawImage(image, (kOut - w) / 2 + offset.x * f, (kOut - h) / 2 + offset.y * f, w, h);
    onDone(out.toDataURL('image/png'));
  };

  return (
    <Modal title="Bild zuschneiden" onClose={onCancel} className="w-[min(22rem,calc(100vw-2rem))]" titleClassName="mb-3">
      <div className="relative mx-auto h-[288px] w-[288px] touch-none overflow-hidden rounded-vk bg-subtle">
        <canvas
          ref={canvas}
          width={kView}
          height={kView}
          className="cursor-move"
          onPointerDown={onDown}
          onPointerMove={onMove}
          onPointerUp={() => (drag.current = null)}
        />
        <div className="pointer-events-none absolute inset-0 rounded-full shadow-[0_0_0_999px_rgba(0,0,0,0.45)]" />
      </div>
      <label className="mt-3 block text-sm text-fg">
        Zoom
        <input type="range" min={1} max={4} step={0.01} value={zoom} onChange={(e) => setZoom(Number(e.target.value))} className="ml-3 w-48 align-middle" />
      </label>
      <div className="mt-4 flex justify-end gap-2">
        <Button onClick={onCancel}>Abbrechen</Button>
        <Button variant="primary" onClick={take}>
          Übernehmen
        </Button>
      </div>
    </Modal>
  );
}

/** A file button that loads, crops and hands over the picture; errors as a message. */
export function PictureField({
  label,
  value,
  accept,
  onChange,
}: {
  label: string;
  value: string | null;
  accept: string;
  onChange: (dataUrl: string | null) => void;
}) {
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  const [error, setError] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  return (
    <div>
      <p className="mb-1 text-sm font-medium text-fg">{label}</p>
      <div className="flex items-center gap-3">
        {value ? <img src={value} alt="" className="h-14 w-14 rounded-full border border-line object-cover" /> : null}
        <Button size="sm" onClick={() => input.current?.click()}>
          Bild wählen
        </Button>
        {value ? (
          <Button size="sm" variant="ghost" onClick={() => onChange(null)}>
            Entfernen
          </Button>
        ) : null}
        <input
          ref={input}
          type="file"
          accept={accept}
          aria-label={label}
          className="hidden"
          onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = '';
            if (!file) return;
            setError(null);
            loadPicture(file).then(setImage, (err: Error) => setError(err.message));
          }}
        />
      </div>
      {error ? <p className="mt-1 text-sm text-danger">{error}</p> : null}
      {image ? (
        <CropDialog
          image={image}
          onCancel={() => setImage(null)}
          onDone={(url) => {
            setImage(null);
            onChange(url);
          }}
        />
      ) : null}
    </div>
  );
}
