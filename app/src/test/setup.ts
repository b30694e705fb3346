// jsdom lacks media queries; the toast host asks for the colour scheme through them.
import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";

// A busy machine can take more than the library's one second to draw what a test waits for.
configure({ asyncUtilTimeout: 5000 });

if (typeof window !== "undefined" && !window.matchMedia) {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      addListener: () => undefined,
      removeListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

afterEach(() => {
  cleanup();
});
