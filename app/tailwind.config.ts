import type { Config } from "tailwindcss";
import animate from "tailwindcss-animate";

const themeColour = (name: string) => `hsl(var(--${name}) / <alpha-value>)`;

const colourNames = [
  "background",
  "foreground",
  "card",
  "popover",
  "popover-foreground",
  "primary",
  "primary-foreground",
  "secondary",
  "secondary-foreground",
  "muted",
  "muted-foreground",
  "accent",
  "accent-foreground",
  "destructive",
  "border",
  "input",
  "ring",
] as const;

export default {
  // Dark variants need an ancestor with the class "dark"; no element carries it.
  darkMode: ["class"],
  content: ["./index.html", "./src/**/*.{ts,tsx}"],
  theme: {
    screens: { sm: "640px", md: "768px", lg: "1024px", xl: "1280px" },
    extend: {
      colors: Object.fromEntries(colourNames.map((name) => [name, themeColour(name)])),
      borderRadius: {
        xs: "calc(var(--radius) - 6px)",
        sm: "calc(var(--radius) - 4px)",
        md: "calc(var(--radius) - 2px)",
        lg: "var(--radius)",
        xl: "calc(var(--radius) + 4px)",
      },
      boxShadow: {
        xs: "0 1px 2px 0 rgb(0 0 0 / 0.05)",
      },
    },
  },
  plugins: [animate],
} satisfies Config;
