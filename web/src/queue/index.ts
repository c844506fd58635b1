export { ReportQueue, maxBatchChanges, maxQueuedChanges, type QueueBatch, type QueuedChange } from "./ReportQueue";
export { memoryQueueStore, queueStore, type QueueStore } from "./store";
