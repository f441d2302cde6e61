// Cropping a picture. People's pictures and area symbols: the picture in a 288 px
// square that is panned and zoomed; the result is a 512 × 512 PNG clipped to a
// circle. Letterhead logos: a free rectangle trimmed from the edges, so that a wide
// logo is placed whole on every printed document. Both as an image data address.
import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { Button } from '../../shared/ui/Button';
import { Modal } from '../../shared/ui/Modal';
import { keptRect, kMaxTrim, kNoTrim, outputSize, type Trim } from './rectCrop';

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

/** The free rectangle of a logo: the whole picture at first, each edge trimmed by a slider. */
export function RectCropDialog({ image, onDone, onCancel }: { image: HTMLImageElement; onDone: (dataUrl: string) => void; onCancel: () => void }) {
  const [trim, setTrim] = useState<Trim>(kNoTrim);
  const canvas = useRef<HTMLCanvasElement>(null);
  const kept = keptRect(image.naturalWidth, image.naturalHeight, trim);
  const view = outputSize(kept.w, kept.h);
  const f = Math.min(1, kView / Math.max(view.w, view.h));
  useEffect(() => {
    const c = canvas.current?.getContext('2d');
    if (!c) return;
    c.clearRect(0, 0, kView, kView);
    c.drawImage(image, kept.x, kept.y, kept.w, kept.h, 0, 0, view.w * f, view.h * f);
  }, [image, kept.x, kept.y, kept.w, kept.h, view.w, view.h, f]);

  const take = () => {
    const out = document.createElement('canvas');
    out.width = view.w;
    out.height = view.h;
    const c = out.getContext('2d');
    if (!c) return;
    c.drawImage(image, kept.x, kept.y, kept.w, kept.h, 0, 0, view.w, view.h);
    onDone(out.toDataURL('image/png'));
  };
  const slider = (key: keyof Trim, label: string) => (
    <label className="flex items-center justify-between gap-3 text-sm text-fg">
      {label}
      <input type="range" min={0} max={kMaxTrim} step={0.005} value={trim[key]} onChange={(e) => setTrim({ ...trim, [key]: Number(e.target.value) })} className="w-44" />
    </label>
  );
  return (
    <Modal title="Logo zuschneiden" onClose={onCancel} className="w-[min(24rem,calc(100vw-2rem))]" titleClassName="mb-3">
      <div className="mx-auto flex h-[288px] w-[288px] items-center justify-center rounded-vk bg-subtle">
        <canvas ref={canvas} width={Math.max(1, Math.round(view.w * f))} height={Math.max(1, Math.round(view.h * f))} aria-label="Vorschau des Logos" />
      </div>
      <p className="mt-2 text-xs text-fg-muted">Das Logo bleibt in seinen Proportionen, auch breit. Ränder nach Bedarf abschneiden.</p>
      <div className="mt-2 space-y-1">
        {slider('left', 'Links')}
        {slider('right', 'Rechts')}
        {slider('top', 'Oben')}
        {slider('bottom', 'Unten')}
      </div>
      <div className="mt-4 flex justify-end gap-2">
        <Button onClick={onCancel}>Abbrechen</Button>
        <Button variant="primary" onClick={take}>
          Übernehmen
        </Button>
      </div>
    </Modal>
  );
}

/**
 * A file button that loads, crops and hands over the picture; errors as a message.
 * `shape` "rect" is for logos printed on documents, "round" for people and symbols.
 */
export function PictureField({
  label,
  value,
  accept,
  onChange,
  shape = 'round',
}: {
  label: string;
  value: string | null;
  accept: string;
  onChange: (dataUrl: string | null) => void;
  shape?: 'round' | 'rect';
}) {
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  const [error, setError] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  return (
    <div>
      <p className="mb-1 text-sm font-medium text-fg">{label}</p>
      <div className="flex items-center gap-3">
        {value ? (
          <img src={value} alt="" className={shape === 'rect' ? 'h-14 max-w-[10rem] rounded-vk border border-line object-contain' : 'h-14 w-14 rounded-full border border-line object-cover'} />
        ) : null}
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
        <Cropper
          shape={shape}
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

function Cropper({ shape, ...props }: { shape: 'round' | 'rect'; image: HTMLImageElement; onDone: (dataUrl: string) => void; onCancel: () => void }) {
  return shape === 'rect' ? <RectCropDialog {...props} /> : <CropDialog {...props} />;
}
