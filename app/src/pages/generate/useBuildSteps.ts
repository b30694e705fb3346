// The build's clock: a build shows its progress one bank per step of PROGRESS_STEP_MS before the
// package is made, so the broker sees each chosen bank being formed.
import { useEffect, useRef, useState } from "react";

import { PROGRESS_STEP_MS } from "./generateRules";

/** Where the page's build is: not started, stepping, or over. */
export type RunState = "idle" | "running" | "done";

export interface BuildSteps {
  runState: RunState;
  /** Steps taken by the current build, from 0. */
  counter: number;
  /** Starts a build of `steps` steps, unless one is running. */
  start(steps: number): void;
}

/**
 * Runs builds of a number of steps. When the last step is over the state becomes "done" and
 * `onDone` is called once: the `onDone` of the latest drawing, so that it reads the page's
 * choices as they stand then, not as they stood at the start. Leaving the page stops a build.
 */
export function useBuildSteps(onDone: () => void): BuildSteps {
  const [runState, setRunState] = useState<RunState>("idle");
  const [counter, setCounter] = useState(0);
  const timer = useRef<number | undefined>(undefined);
  const finished = useRef(false);
  const latestOnDone = useRef(onDone);
  useEffect(() => {
    latestOnDone.current = onDone;
  });
  useEffect(() => () => window.clearInterval(timer.current), []);

  const start = (steps: number) => {
    if (runState === "running") return;
    finished.current = false;
    setRunState("running");
    setCounter(0);
    let count = 0;
    window.clearInterval(timer.current);
    timer.current = window.setInterval(() => {
      count += 1;
      setCounter(count);
      if (count >= steps && !finished.current) {
        finished.current = true;
        window.clearInterval(timer.current);
        setRunState("done");
        latestOnDone.current();
      }
    }, PROGRESS_STEP_MS);
  };

  return { runState, counter, start };
}
