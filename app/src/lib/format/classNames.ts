// The class names of an element: Tailwind utilities joined, so that a component's own classes
// and those a caller passes in can be combined without two utilities fighting over one property.
import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class values (falsy parts dropped); of two conflicting utilities the later one wins. */
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
