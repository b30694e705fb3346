import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { HashRouter } from "react-router";

import App from "./App";
import "./index.css";
import { installTestHooks } from "./testHooks";

if (__VELLUMARK_TEST_BUILD__) installTestHooks();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <HashRouter>
      <App />
    </HashRouter>
  </StrictMode>,
);
