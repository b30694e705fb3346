// The program's mark and its full logo, drawn inline.

const markBody =
  "M 19.41 5.09 A 8 8 0 0 1 26.87 0.00 L 41.51 0.00 A 6 6 0 0 1 47.09 8.19 L 33.64 42.54 A 4 4 0 0 0 37.36 48.00 L 61.19 48.00 A 3 3 0 0 0 62.36 47.76 L 90.95 35.71 A 2 2 0 0 1 93.62 38.18 L 74.41 96.50 A 8 8 0 0 1 66.81 102.00 L 52.51 102.00 A 8 8 0 0 1 44.90 91.53 L 49.55 77.24 A 4 4 0 0 0 45.74 72.00 L 22.57 72.00 A 20 20 0 0 1 3.94 44.73 Z";
const markAccent =
  "M 80.42 3.59 A 6 6 0 0 1 85.92 0.00 L 104.80 0.00 A 3 3 0 0 1 107.60 4.09 L 100.66 21.83 A 3 3 0 0 1 99.04 23.49 L 72.36 34.84 A 3 3 0 0 1 68.44 30.87 Z";

const bodyFill = "#F5F1EA";
const accentFill = "#E31B2B";
const stampColour = "#7FA88B";

function MarkPaths() {
  return (
    <>
      <path d={markBody} fill={bodyFill} />
      <path d={markAccent} fill={accentFill} />
    </>
  );
}

/** The mark alone: `size` px high, as wide as the 110 by 104 box allows, rounded to whole px. */
function LogoMark({ size = 38 }: { size?: number }) {
  return (
    <svg
      data-slot="logo-mark"
      width={Math.round((size * 110) / 104)}
      height={size}
      viewBox="0 0 110 104"
      aria-hidden="true"
    >
      <MarkPaths />
    </svg>
  );
}

/** The full logo (mark, wordmark and stamp), or the small mark when `compact`. */
function Logo({ compact = false }: { compact?: boolean }) {
  if (compact) return <LogoMark size={30} />;
  return (
    <svg
      data-slot="logo"
      width={200}
      height={54}
      viewBox="0 0 700 190"
      role="img"
      aria-label="Веллумарк Офлайн"
      className="block max-w-full"
    >
      <g transform="translate(0 10) scale(1.62)">
        <MarkPaths />
      </g>
      <text
        x={138}
        y={175}
        fill={bodyFill}
        fontFamily="Georgia, serif"
        fontSize={105}
        fontStyle="italic"
        letterSpacing={-2}
      >
        еллумарк
      </text>
      <g
        transform="translate(448 22) rotate(13 116 29)"
        fill="none"
        stroke={stampColour}
        strokeWidth={3.5}
      >
        <path d="M3 3H227V57H3Z M10 10V50H220V10Z" />
        <path d="M-1 6l9-4m208 2 13 5M1 56l10-4m207 5 10-6" strokeWidth={2.5} />
        <text
          x={115}
          y={42}
          textAnchor="middle"
          fill={stampColour}
          stroke="none"
          fontFamily="Arial, sans-serif"
          fontSize={30}
          fontWeight={700}
          letterSpacing={2}
        >
          ОФЛАЙН
        </text>
      </g>
    </svg>
  );
}

export { Logo, LogoMark, markAccent, markBody };
