// The build settings come first: in a production build their guard stops the
// script here, before anything is shown.
import "./config";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { TrackerRoot } from "./views/TrackerRoot";
import "./index.css";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <TrackerRoot />
    </StrictMode>,
  );
}
